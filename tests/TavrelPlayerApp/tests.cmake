tavrel_add_test(NAME tst_RecentFilesMenu LABEL mpv SOURCES ${TEST_DIR}/tst_RecentFilesMenu.cpp)
