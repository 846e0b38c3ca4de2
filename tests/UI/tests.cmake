tavrel_add_test(NAME tst_WrappingHStack LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_WrappingHStack.cpp)
tavrel_add_test(NAME tst_SidePanelTexts LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_SidePanelTexts.cpp
  ENV TZ=UTC)
tavrel_add_test(NAME tst_SidePanel LABEL gui SOURCES ${TEST_DIR}/tst_SidePanel.cpp
  LIBS tavrel_ui tavrel_uiplugin TIMEOUT 180 ${TAVREL_GL_TEST_ENV})
