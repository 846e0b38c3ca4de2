tavrel_add_test(NAME tst_PiPManager LABEL gui SOURCES ${TEST_DIR}/tst_PiPManager.cpp
  LIBS tavrel_ui tavrel_uiplugin TIMEOUT 120 ${TAVREL_GL_TEST_ENV})
