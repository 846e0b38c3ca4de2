tavrel_add_test(NAME tst_PlayerState LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_PlayerState.cpp)
tavrel_add_test(NAME tst_WindowState LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_WindowState.cpp)
tavrel_add_test(NAME tst_PerFileSettings LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_PerFileSettings.cpp)
tavrel_add_test(NAME tst_PerFileSettingsStore LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_PerFileSettingsStore.cpp)
