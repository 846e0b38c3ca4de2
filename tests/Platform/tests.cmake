tavrel_add_test(NAME tst_SingleInstance LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_SingleInstance.cpp)
