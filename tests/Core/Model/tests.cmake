tavrel_add_test(NAME tst_PlayerState LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_PlayerState.cpp)
tavrel_add_test(NAME tst_WindowState LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_WindowState.cpp)
