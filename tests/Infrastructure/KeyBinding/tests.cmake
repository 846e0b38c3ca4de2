tavrel_add_test(NAME tst_KeyBinding LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_KeyBinding.cpp)
