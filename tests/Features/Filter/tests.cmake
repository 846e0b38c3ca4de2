tavrel_add_test(NAME tst_FilterManager LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_FilterManager.cpp)
