tavrel_add_test(NAME tst_MPVVideoView LABEL gui SOURCES ${TEST_DIR}/tst_MPVVideoView.cpp ${TEST_DIR}/TestBars.h TIMEOUT 90)
