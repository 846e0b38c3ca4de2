set(TAVREL_VIEW_TEST_ENV "")
if(TAVREL_SANITIZE)
  set(TAVREL_VIEW_TEST_ENV ENV ASAN_OPTIONS=detect_leaks=0:abort_on_error=1)
endif()
tavrel_add_test(NAME tst_PlayerView LABEL gui SOURCES ${TEST_DIR}/tst_PlayerView.cpp
  LIBS tavrel_ui tavrel_uiplugin TIMEOUT 180 ${TAVREL_VIEW_TEST_ENV})
tavrel_add_test(NAME tst_ControlBar LABEL gui SOURCES ${TEST_DIR}/tst_ControlBar.cpp
  LIBS tavrel_ui tavrel_uiplugin TIMEOUT 180 ${TAVREL_VIEW_TEST_ENV})
