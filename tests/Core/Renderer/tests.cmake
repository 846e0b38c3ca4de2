# Under the sanitizers, leak checking is off for tests that draw: Mesa's
# software driver is unloaded before the check runs, so blocks that only it
# still points to are reported as leaks. Address and undefined-behaviour
# checks stay on.
set(TAVREL_GL_TEST_ENV "")
if(TAVREL_SANITIZE)
  set(TAVREL_GL_TEST_ENV ENV ASAN_OPTIONS=detect_leaks=0:abort_on_error=1)
endif()
tavrel_add_test(NAME tst_MPVVideoView LABEL gui SOURCES ${TEST_DIR}/tst_MPVVideoView.cpp ${TEST_DIR}/TestBars.h
  TIMEOUT 180 ${TAVREL_GL_TEST_ENV})
tavrel_add_test(NAME tst_VideoFrameSlots LABEL gui SOURCES ${TEST_DIR}/tst_VideoFrameSlots.cpp ${TEST_DIR}/TestBars.h
  TIMEOUT 90 ${TAVREL_GL_TEST_ENV})
tavrel_add_test(NAME tst_RenderContextTeardown LABEL gui SOURCES ${TEST_DIR}/tst_RenderContextTeardown.cpp
  ${TEST_DIR}/TestBars.h TIMEOUT 60 ${TAVREL_GL_TEST_ENV})
