tavrel_add_test(NAME tst_SingleInstance LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_SingleInstance.cpp)
tavrel_add_test(NAME tst_FileNameOrder_C LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_FileNameOrder.cpp
  ENV TAVREL_TEST_LANG=C)
tavrel_add_test(NAME tst_FileNameOrder_en_US LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_FileNameOrder.cpp
  ENV TAVREL_TEST_LANG=en_US.UTF-8)
tavrel_add_test(NAME tst_ImageLoader LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_ImageLoader.cpp)
tavrel_add_test(NAME tst_NativePath LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_NativePath.cpp)
tavrel_add_test(NAME tst_OpenPanel LABEL gui NO_MEDIA SOURCES ${TEST_DIR}/tst_OpenPanel.cpp)
tavrel_add_test(NAME tst_FileReveal LABEL dbus NO_MEDIA SOURCES ${TEST_DIR}/tst_FileReveal.cpp)
tavrel_add_test(NAME tst_StandardFolders LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_StandardFolders.cpp)
# Real key events from the X server under real keyboard layouts.
pkg_check_modules(XTEST REQUIRED IMPORTED_TARGET x11 xtst)
tavrel_add_test(NAME tst_KeyCodes LABEL gui NO_MEDIA SOURCES ${TEST_DIR}/tst_KeyCodes.cpp LIBS PkgConfig::XTEST)
tavrel_add_test(NAME tst_UserDefaults LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_UserDefaults.cpp)
tavrel_add_test(NAME tst_TerminationSignals LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_TerminationSignals.cpp)
