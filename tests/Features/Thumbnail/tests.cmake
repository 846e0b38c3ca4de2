tavrel_add_test(NAME tst_FrameExtractor LABEL mpv SOURCES ${TEST_DIR}/tst_FrameExtractor.cpp ${TEST_DIR}/FrameImages.h)
tavrel_add_test(NAME tst_ThumbnailGenerator LABEL unit SOURCES ${TEST_DIR}/tst_ThumbnailGenerator.cpp ${TEST_DIR}/FrameImages.h)
tavrel_add_test(NAME tst_EngineThumbnails LABEL mpv SOURCES ${TEST_DIR}/tst_EngineThumbnails.cpp)
