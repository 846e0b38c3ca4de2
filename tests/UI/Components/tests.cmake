tavrel_add_test(NAME tst_ControlMath LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_ControlMath.cpp)
