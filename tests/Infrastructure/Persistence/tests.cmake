tavrel_add_test(NAME tst_SQLiteDatabase LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_SQLiteDatabase.cpp)
tavrel_add_test(NAME tst_DatabaseManager LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_DatabaseManager.cpp)
