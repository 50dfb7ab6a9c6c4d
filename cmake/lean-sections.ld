/* Added to GNU ld's own PE script for the release program file: no unwind tables,
   and the small writable runtime tables in .data, so that no section pads alone. */

/* No exception passes through any frame of the program or of its C runtime.
   crtbegin.o's table stays: its start-up code takes the table's address, to
   register it with libgcc's unwinder where there is one (its DLL loaded, or
   linked in for exceptions); there is none here. */
SECTIONS
{
  /DISCARD/ : { EXCLUDE_FILE(*crtbegin.o *crtend.o) *(.eh_frame) }
}
INSERT BEFORE .eh_frame;

/* The runtime's start-up and termination tables and the TLS template, in the
   order of GNU ld's own .CRT and .tls sections: the runtime finds their ends
   through symbols in the first and last of them. */
SECTIONS
{
  .data BLOCK(__section_alignment__) :
  {
    *(.data)
    *(.data2)
    *(SORT(.data$*))
    KEEP (*(.eh_frame))
    KEEP (*(SORT(.CRT$*)))
    KEEP (*(.tls$AAA))
    KEEP (*(.tls))
    KEEP (*(.tls$))
    KEEP (*(SORT(.tls$*)))
    KEEP (*(.tls$ZZZ))
  }
}
INSERT BEFORE .data;
