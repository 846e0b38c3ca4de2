# Under the sanitizers, leak checking is off for tests that draw: Mesa's
# software driver is unloaded before the check runs, so blocks that only it
# still points to are reported as leaks. Address and undefined-behaviour
# checks stay on.
set(TAVREL_GL_TEST_ENV "")
if(TAVREL_SANITIZE)
  set(TAVREL_GL_TEST_ENV ENV ASAN_OPTIONS=detect_leaks=0:abort_on_error=1)
endif()
tavrel_add_test(NAME tst_AppDelegate LABEL gui SOURCES ${TEST_DIR}/tst_AppDelegate.cpp
  LIBS tavrel_ui tavrel_uiplugin TIMEOUT 120 ${TAVREL_GL_TEST_ENV})
target_compile_definitions(tst_AppDelegate PRIVATE TAVREL_APP_PATH="$<TARGET_FILE:tavrelplayer>")
add_dependencies(tst_AppDelegate tavrelplayer)
tavrel_add_test(NAME tst_RecentFilesMenu LABEL mpv SOURCES ${TEST_DIR}/tst_RecentFilesMenu.cpp)
tavrel_add_test(NAME tst_OpeningFiles LABEL gui SOURCES ${TEST_DIR}/tst_OpeningFiles.cpp
  LIBS tavrel_ui tavrel_uiplugin TIMEOUT 120 ${TAVREL_GL_TEST_ENV})
target_compile_definitions(tst_OpeningFiles PRIVATE TAVREL_APP_PATH="$<TARGET_FILE:tavrelplayer>")
add_dependencies(tst_OpeningFiles tavrelplayer)
tavrel_add_test(NAME tst_AppKeys LABEL gui SOURCES ${TEST_DIR}/tst_AppKeys.cpp
  LIBS tavrel_ui tavrel_uiplugin TIMEOUT 120 ${TAVREL_GL_TEST_ENV})
tavrel_add_test(NAME tst_PlayerProcess LABEL gui SOURCES ${TEST_DIR}/tst_PlayerProcess.cpp TIMEOUT 120)
target_compile_definitions(tst_PlayerProcess PRIVATE TAVREL_APP_PATH="$<TARGET_FILE:tavrelplayer>")
add_dependencies(tst_PlayerProcess tavrelplayer)
if(TAVREL_SANITIZE)
  target_compile_definitions(tst_PlayerProcess PRIVATE TAVREL_SANITIZE_BUILD)
endif()
tavrel_add_test(NAME tst_AnimationTiming LABEL gui SOURCES ${TEST_DIR}/tst_AnimationTiming.cpp
  LIBS tavrel_ui tavrel_uiplugin TIMEOUT 120 ${TAVREL_GL_TEST_ENV})
