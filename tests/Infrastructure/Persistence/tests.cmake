tavrel_add_test(NAME tst_SQLiteDatabase LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_SQLiteDatabase.cpp)
tavrel_add_test(NAME tst_DatabaseManager LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_DatabaseManager.cpp)

# A writer of bookmark bursts that the crash test kills with SIGKILL.
add_executable(bookmark_writer ${TEST_DIR}/bookmark_writer.cpp)
target_link_libraries(bookmark_writer PRIVATE tavrel_core)
tavrel_add_test(NAME tst_DatabaseCrash LABEL unit NO_MEDIA TIMEOUT 60 SOURCES ${TEST_DIR}/tst_DatabaseCrash.cpp)
target_compile_definitions(tst_DatabaseCrash PRIVATE TAVREL_BOOKMARK_WRITER="$<TARGET_FILE:bookmark_writer>")
add_dependencies(tst_DatabaseCrash bookmark_writer)
