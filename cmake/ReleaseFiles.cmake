# Run by CPack (CPACK_POST_BUILD_SCRIPTS) once it has made the release files: gives each
# the same bytes on every build of the commit, then writes SHA256SUMS beside them.
set(epoch ${CPACK_VELMORAN_SOURCE_DATE_EPOCH})

# strip-nondeterminism sorts a zip's entries by name and gives each the time SOURCE_DATE_EPOCH
# (in UTC) and the mode 0644, or 0755 for programs; the owner fields it sets to 0.
function(normalise_zip zip)
  find_program(strip_nondeterminism strip-nondeterminism REQUIRED)
  execute_process(COMMAND ${strip_nondeterminism} --type zip --timestamp ${epoch} ${zip}
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# CPack dates the .deb from SOURCE_DATE_EPOCH but takes modes from the disk, where the
# umask decides those of the folders it makes and of the archive's members. The package is
# unpacked, its modes set to 0755 (folders and programs) or 0644, and packed again by
# dpkg-deb, which sorts the files, makes root their owner and clamps their times to
# SOURCE_DATE_EPOCH.
function(normalise_deb deb)
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND chmod -R u=rwX,go=rX ${tree} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
            dpkg-deb --root-owner-group -Zxz --build ${tree} ${deb}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endfunction()

set(sums "")
foreach(file IN LISTS CPACK_PACKAGE_FILES)
  if(file MATCHES "\\.zip$")
    normalise_zip(${file})
  elseif(file MATCHES "\\.deb$")
    normalise_deb(${file})
  endif()
  # One line per file, as sha256sum writes it: `sha256sum -c SHA256SUMS` checks them.
  file(SHA256 ${file} sum)
  cmake_path(GET file FILENAME name)
  string(APPEND sums "${sum}  ${name}\n")
endforeach()
# The files are still in CPack's work folder; CPack copies them to this folder next.
file(WRITE ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS "${sums}")
message(STATUS "SHA-256 of the release files, in ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS:\n${sums}")
