tavrel_add_test(NAME tst_ABLoopManager LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_ABLoopManager.cpp)
