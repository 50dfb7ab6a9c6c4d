# Second cross toolchain for 32-bit Windows: Debian's clang and lld with the
# mingw-w64 i686 headers and libraries, and the libstdc++ of the GCC toolchain.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(TOOLCHAIN_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET i686-w64-windows-gnu)
set(CMAKE_CXX_COMPILER_TARGET i686-w64-windows-gnu)
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)
# Only the mingw-w64 tree: never the build machine's own /usr/include.
set(CMAKE_SYSROOT /usr/${TOOLCHAIN_PREFIX})

# Clang does not recognise Debian's GCC directory name (12-posix) and so finds
# neither libstdc++ nor libgcc; the posix GCC says where they are. Its thread
# flavour is the one GoogleTest needs (std::mutex), and its libstdc++ calls
# winpthread, which clang (unlike that GCC) does not link by itself.
execute_process(COMMAND ${TOOLCHAIN_PREFIX}-gcc-posix -print-libgcc-file-name
                OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(gcc_dir ${libgcc} DIRECTORY)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${gcc_dir}/include/c++ ${gcc_dir}/include/c++/${TOOLCHAIN_PREFIX}
    ${gcc_dir}/include/c++/backward)
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -L${gcc_dir} -pthread")
endforeach()

set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
