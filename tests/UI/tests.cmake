set(TAVREL_GL_TEST_ENV "")
if(TAVREL_SANITIZE)
  set(TAVREL_GL_TEST_ENV ENV ASAN_OPTIONS=detect_leaks=0:abort_on_error=1)
endif()
tavrel_add_test(NAME tst_TitleStrip LABEL gui SOURCES ${TEST_DIR}/tst_TitleStrip.cpp
  LIBS tavrel_ui tavrel_uiplugin Qt6::QuickTest TIMEOUT 120 ${TAVREL_GL_TEST_ENV})
tavrel_add_test(NAME tst_WrappingHStack LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_WrappingHStack.cpp)
tavrel_add_test(NAME tst_SidePanelTexts LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_SidePanelTexts.cpp
  ENV TZ=UTC)
tavrel_add_test(NAME tst_SidePanel LABEL gui SOURCES ${TEST_DIR}/tst_SidePanel.cpp
  LIBS tavrel_ui tavrel_uiplugin TIMEOUT 180 ${TAVREL_GL_TEST_ENV})
tavrel_add_test(NAME tst_DarkControls LABEL gui SOURCES ${TEST_DIR}/tst_DarkControls.cpp
  LIBS tavrel_ui tavrel_uiplugin TIMEOUT 120 ${TAVREL_GL_TEST_ENV})
tavrel_add_test(NAME tst_Accessibility LABEL gui SOURCES ${TEST_DIR}/tst_Accessibility.cpp
  LIBS tavrel_ui tavrel_uiplugin TIMEOUT 120 ${TAVREL_GL_TEST_ENV})
