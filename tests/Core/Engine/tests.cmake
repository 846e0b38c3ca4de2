tavrel_add_test(NAME tst_MPVDecoder LABEL mpv SOURCES ${TEST_DIR}/tst_MPVDecoder.cpp)
tavrel_add_test(NAME tst_PlaybackEngine LABEL mpv SOURCES ${TEST_DIR}/tst_PlaybackEngine.cpp)
tavrel_add_test(NAME tst_EngineTransport LABEL mpv SOURCES ${TEST_DIR}/tst_EngineTransport.cpp)
tavrel_add_test(NAME tst_EnginePlaylist LABEL mpv SOURCES ${TEST_DIR}/tst_EnginePlaylist.cpp)
