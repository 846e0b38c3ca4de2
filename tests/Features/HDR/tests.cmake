tavrel_add_test(NAME tst_HDRManager LABEL mpv SOURCES ${TEST_DIR}/tst_HDRManager.cpp)
