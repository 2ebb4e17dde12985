# Read by CPack before it packs (CPACK_PROJECT_CONFIG_FILE): the DEB generator dates the
# .deb's members and the files inside from SOURCE_DATE_EPOCH in its environment.
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_VELMORAN_SOURCE_DATE_EPOCH})
