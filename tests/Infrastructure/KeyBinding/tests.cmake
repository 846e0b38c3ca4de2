tavrel_add_test(NAME tst_KeyBinding LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_KeyBinding.cpp)
# Key events as the window system hands them to Qt, through the real filter to
# a real engine.
tavrel_add_test(NAME tst_KeyBindingManager LABEL gui SOURCES ${TEST_DIR}/tst_KeyBindingManager.cpp
  LIBS Qt6::GuiPrivate TIMEOUT 120 SESSION_BUS)
# The repeat limit under a wall clock set back while keys are held. The clock
# is set through a preloaded library, which the sanitizers' runtime cannot
# share the front of the link with.
if(NOT TAVREL_SANITIZE)
  tavrel_add_test(NAME tst_KeyRepeatClock LABEL mpv SOURCES ${TEST_DIR}/tst_KeyRepeatClock.cpp
    LIBS Qt6::GuiPrivate
    ENV LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1 FAKETIME_DONT_FAKE_MONOTONIC=1
        FAKETIME_NO_CACHE=1 FAKETIME_TIMESTAMP_FILE=${CMAKE_CURRENT_BINARY_DIR}/tst_KeyRepeatClock.faketime)
endif()
