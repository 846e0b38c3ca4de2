foreach(lang C en_US.UTF-8)
  string(REGEX REPLACE "\\..*" "" suffix ${lang})
  tavrel_add_test(NAME tst_PlaylistManager_${suffix} LABEL unit NO_MEDIA
    SOURCES ${TEST_DIR}/tst_PlaylistManager.cpp ENV TAVREL_TEST_LANG=${lang})
endforeach()
tavrel_add_test(NAME tst_PlaybackHistoryManager LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_PlaybackHistoryManager.cpp)
