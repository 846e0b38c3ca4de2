tavrel_add_test(NAME tst_KeyBinding LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_KeyBinding.cpp)
# Key events as the window system hands them to Qt, through the real filter to
# a real engine.
tavrel_add_test(NAME tst_KeyBindingManager LABEL gui SOURCES ${TEST_DIR}/tst_KeyBindingManager.cpp
  LIBS Qt6::GuiPrivate TIMEOUT 120 SESSION_BUS)
