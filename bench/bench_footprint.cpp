// Footprint: TAMBRILO.exe's file size and imported libraries, and a census of
// the running program after its start, after 10,000 paints, and while leaking.
#include "bench_support.h"

#include "pe_image.h"
#include "program_launch.h"
#include "standin_control.h"

#include <stdio.h>
#include <string.h>

// Measures the release program on disk and in operation, and prints each figure as a row of the
// table. The file is first read whole for its size and imports; then the program is started and
// three censuses are taken, whose differences give the growth. The second census both ends the
// clean paints and is the base for the leaking ones, so the leak may be switched on only after it.
// A missed target shows as NO in its row and still ends with 0; the exit code is 1 when the
// program does not start or a census fails.
static const int PAINTS = 10000;
static const int LEAKING_PAINTS = 1000;
static const DWORD CENSUS_BOUND_MS = 10000;
// What the stand-in's leak switch keeps per call.
static const DWORD LEAKED_BLOCK_BYTES = 4096;
// The release program file: resources, code and runtime in at most 64 KiB.
static const DWORD PROGRAM_FILE_TARGET_BYTES = 64 * 1024;

// Joins the imported names by spaces, as far as the list has room.
struct ImportList {
    char szNames[512];
    // Counts every import handed over, including those that no longer fit in szNames.
    int count;
};

static void AddImport(const char *szName, void *context)
{
    ImportList *list = static_cast<ImportList *>(context);
    // The count before this name decides on the separator, so the first name gets none. strncat's
    // limit leaves out the terminator, hence the - 1: after "A.dll" there is room for 512 - 5 - 1
    // = 506 characters, and a list of 511 takes nothing more.
    if (list->count++ > 0)
        strncat(list->szNames, " ", sizeof(list->szNames) - strlen(list->szNames) - 1);
    strncat(list->szNames, szName, sizeof(list->szNames) - strlen(list->szNames) - 1);
}

static void PrintImage(LPCWSTR szExe)
{
    HANDLE hFile = CreateFileW(szExe, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    // A file that cannot be opened gets size 0, which the target check below turns into NO.
    DWORD size = hFile != INVALID_HANDLE_VALUE ? GetFileSize(hFile, NULL) : 0;
    BYTE *image = size != 0 && size != INVALID_FILE_SIZE
                      ? static_cast<BYTE *>(HeapAlloc(GetProcessHeap(), 0, size))
                      : NULL;
    DWORD read = 0;
    ImportList list = {"", 0};
    // A buffer exists only when the file was opened and sized, so the first test also guards the
    // handle. A short read or a failed walk gives -1, which keeps an unreadable image apart from
    // one with 0 imports.
    int imports = image != NULL && ReadFile(hFile, image, size, &read, NULL) && read == size &&
                          ForEachImportedDll(image, size, AddImport, &list)
                      ? list.count
                      : -1;
    if (image != NULL)
        HeapFree(GetProcessHeap(), 0, image);
    if (hFile != INVALID_HANDLE_VALUE)
        CloseHandle(hFile);

    char szSize[32];
    char szTarget[32];
    char szWhat[600];
    char szCount[32];
    sprintf(szSize, "%lu", size);
    sprintf(szTarget, "<= %lu (64 KiB)", PROGRAM_FILE_TARGET_BYTES);
    sprintf(szWhat, "  imported DLLs: %s", imports >= 0 ? list.szNames : "(unreadable)");
    sprintf(szCount, "%d", imports);
    PrintRow("TAMBRILO.exe file size (bytes)", szSize, NULL, NULL, szTarget,
             size != 0 && size <= PROGRAM_FILE_TARGET_BYTES ? "yes" : "NO");
    // The import count has no target, so its verdict stays empty unless the image was unreadable.
    PrintRow(szWhat, imports >= 0 ? szCount : NULL, NULL, NULL, NULL, imports >= 0 ? NULL : "NO");
}

// Paints the program's window from here, synchronously: each round of
// invalidating and updating takes at least one sample.
static void ForcePaints(HWND hWnd, int count)
{
    for (int i = 0; i < count; i++) {
        // Invalidating alone would let many rounds merge into a single WM_PAINT; updating after
        // each one keeps them apart.
        InvalidateRect(hWnd, NULL, FALSE);
        UpdateWindow(hWnd);
    }
}

static void PrintGrowth(const char *what, DWORD before, DWORD after, const char *wanted)
{
    char szGrowth[32];
    char szBefore[32];
    // Subtracted as signed numbers so that shrinking shows as such: 120 before and 118 after gives
    // -2 and passes, where DWORD arithmetic would give 4294967294.
    long growth = static_cast<long>(after) - static_cast<long>(before);
    sprintf(szGrowth, "%+ld", growth);
    sprintf(szBefore, "%lu at start", before);
    PrintRow(what, szGrowth, szBefore, NULL, wanted, growth <= 0 ? "yes" : "NO");
}

// Growth while leaking against what the calls kept: seen when it is at least that.
static void PrintLeak(const char *what, DWORD before, DWORD after, DWORD perCall, LONG calls)
{
    char szGrowth[32];
    char szExpected[32];
    long growth = static_cast<long>(after) - static_cast<long>(before);
    // With 4096 bytes a call and 1,000 calls this is 4,096,000. The product stays within a 32-bit
    // long up to 524,287 such calls.
    long kept = static_cast<long>(perCall) * calls;
    sprintf(szGrowth, "%+ld", growth);
    sprintf(szExpected, "about %+ld", kept);
    PrintRow(what, szGrowth, NULL, NULL, szExpected, growth >= kept ? "seen" : "NO");
}

int main(void)
{
    WCHAR szExe[MAX_PATH];
    if (!PathBesideThisProgram(L"TAMBRILO.exe", szExe, MAX_PATH) || OpenStandInControl() == NULL) {
        fprintf(stderr, "bench_footprint: no program path or no stand-in channel\n");
        return 1;
    }
    PrintImage(szExe);

    ResetStandIn(STANDIN_MODE_STEADY);
    StartedProgram program;
    if (!StartAndWaitForIdle(L"TAMBRILO.exe", &program) || WaitForMainWindow(&program, L"TAMBRILO") == NULL) {
        fprintf(stderr, "bench_footprint: TAMBRILO.exe did not start\n");
        // Works after any failed start too: the structure was zeroed before launching, so without
        // a process this returns at once.
        CloseProgram(&program);
        return 1;
    }
    ResourceCensus atStart;
    ResourceCensus afterPaints;
    ResourceCensus afterLeak;
    // Once a census fails, counted stays FALSE and the later ones are skipped. Their structures
    // then hold no values, so they are read only after the check of counted below.
    BOOL counted = TakeStandInCensus(CENSUS_BOUND_MS, &atStart);
    // Read after the first census, and again before the second, so that a census's own call is not
    // among the samples.
    LONG callsBefore = StandInCalls();
    ForcePaints(program.hWnd, PAINTS);
    LONG samples = StandInCalls() - callsBefore;
    counted = counted && TakeStandInCensus(CENSUS_BOUND_MS, &afterPaints);

    SetStandInLeak(1);
    // The base for the leaking calls. If it is 10,003, then 1,000 paints and the census bring the
    // counter to 11,004, and 11,004 - 1 - 10,003 leaves 1,000.
    LONG leakFrom = StandInCalls();
    ForcePaints(program.hWnd, LEAKING_PAINTS);
    counted = counted && TakeStandInCensus(CENSUS_BOUND_MS, &afterLeak);
    // The census call itself had not leaked yet when it counted.
    LONG leakingCalls = StandInCalls() - 1 - leakFrom;
    SetStandInLeak(0);
    // Closed before counted is checked, so that the program is also ended when a census failed.
    BOOL closed = CloseProgram(&program);
    if (!counted) {
        fprintf(stderr, "bench_footprint: no census came back from TAMBRILO.exe\n");
        return 1;
    }

    char szSamples[32];
    char szPaints[32];
    sprintf(szSamples, "%ld", samples);
    sprintf(szPaints, ">= %d", PAINTS);
    PrintRow("  samples taken over 10,000 forced paints", szSamples, NULL, NULL, szPaints,
             samples >= PAINTS ? "yes" : "NO");
    PrintGrowth("  GDI objects, growth over 10,000 paints", atStart.GdiObjects, afterPaints.GdiObjects, "+0");
    PrintGrowth("  USER objects, growth over 10,000 paints", atStart.UserObjects, afterPaints.UserObjects, "+0");
    PrintGrowth("  private bytes, growth over 10,000 paints", atStart.PrivateBytes, afterPaints.PrivateBytes,
                "+0");
    PrintGrowth("  heap blocks, growth over 10,000 paints", atStart.HeapBlocks, afterPaints.HeapBlocks, "+0");
    PrintGrowth("  heap bytes, growth over 10,000 paints", atStart.HeapBytes, afterPaints.HeapBytes, "+0");

    // The proof that the census sees a leak: one brush and one touched 4 KB
    // block a call.
    char szCalls[32];
    sprintf(szCalls, "%ld calls", leakingCalls);
    PrintRow("  proof: leak switched on for 1,000 forced paints", NULL, szCalls, NULL, NULL, NULL);
    // Compared with the census after the clean paints, not the one at start, so that growth from
    // those paints is not taken for the leak.
    PrintLeak("    GDI objects", afterPaints.GdiObjects, afterLeak.GdiObjects, 1, leakingCalls);
    PrintLeak("    heap blocks", afterPaints.HeapBlocks, afterLeak.HeapBlocks, 1, leakingCalls);
    PrintLeak("    heap bytes", afterPaints.HeapBytes, afterLeak.HeapBytes, LEAKED_BLOCK_BYTES, leakingCalls);
    PrintLeak("    private bytes", afterPaints.PrivateBytes, afterLeak.PrivateBytes, LEAKED_BLOCK_BYTES, leakingCalls);
    PrintRow("  TAMBRILO.exe ended with 0 after WM_CLOSE", closed ? "yes" : "no", NULL, NULL, "yes",
             closed ? "yes" : "NO");
    return 0;
}
