# Run by CPack on the staged tree before it packs: removes the compiler's version notes from
# the programs (Debian's strip removes .comment too). Debug information stays for CPack to
# move into the -dbgsym package.
find_program(objcopy NAMES objcopy REQUIRED)
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${objcopy} --remove-section=.comment ${program} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
