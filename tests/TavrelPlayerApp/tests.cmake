tavrel_add_test(NAME tst_AppDelegate LABEL gui SOURCES ${TEST_DIR}/tst_AppDelegate.cpp
  LIBS tavrel_ui tavrel_uiplugin TIMEOUT 120)
target_compile_definitions(tst_AppDelegate PRIVATE TAVREL_APP_PATH="$<TARGET_FILE:tavrelplayer>")
add_dependencies(tst_AppDelegate tavrelplayer)
