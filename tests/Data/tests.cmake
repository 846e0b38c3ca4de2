# The desktop entry passes the validator of Debian's desktop-file-utils,
# warnings included.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  add_test(NAME desktop-entry.validate
    COMMAND ${DESKTOP_FILE_VALIDATE} ${CMAKE_SOURCE_DIR}/data/tavrelplayer.desktop)
else()
  add_test(NAME desktop-entry.validate
    COMMAND sh -c "echo 'desktop-file-validate is missing: install desktop-file-utils (scripts/setup-deps)'; exit 1")
endif()
set_tests_properties(desktop-entry.validate PROPERTIES LABELS unit FAIL_REGULAR_EXPRESSION ": error: |: warning: ")
