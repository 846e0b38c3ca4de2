add_executable(fake_desktop_service ${TEST_DIR}/fake_desktop_service.cpp)
target_link_libraries(fake_desktop_service PRIVATE Qt6::Core Qt6::DBus)

tavrel_add_test(NAME tst_SleepPreventer LABEL dbus SOURCES ${TEST_DIR}/tst_SleepPreventer.cpp
  ${TEST_DIR}/FakeDesktopService.h)
target_compile_definitions(tst_SleepPreventer PRIVATE
  TAVREL_FAKE_DESKTOP_SERVICE="$<TARGET_FILE:fake_desktop_service>")
add_dependencies(tst_SleepPreventer fake_desktop_service)

tavrel_add_test(NAME tst_NowPlaying LABEL dbus SOURCES ${TEST_DIR}/tst_NowPlaying.cpp TIMEOUT 120)
target_compile_definitions(tst_NowPlaying PRIVATE TAVREL_APP_PATH="$<TARGET_FILE:tavrelplayer>")
add_dependencies(tst_NowPlaying tavrelplayer)

foreach(bus unaddressed unreachable)
  tavrel_add_test(NAME tst_NoSessionBus_${bus} LABEL mpv SOURCES ${TEST_DIR}/tst_NoSessionBus.cpp
    ENV TAVREL_TEST_BUS=${bus})
endforeach()

tavrel_add_test(NAME tst_TouchBarManager LABEL mpv SOURCES ${TEST_DIR}/tst_TouchBarManager.cpp)
