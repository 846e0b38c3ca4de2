tavrel_add_test(NAME tst_BookmarkManager LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_BookmarkManager.cpp)
tavrel_add_test(NAME tst_BookmarkThumbnail LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_BookmarkThumbnail.cpp)
