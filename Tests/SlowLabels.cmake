# Run by ctest after the tests of test_faults_slow are discovered: they carry the labels faults
# and slow (the sanitizer pass of scripts/test leaves slow out).
if(DEFINED test_faults_slow_TESTS)
  set_tests_properties(${test_faults_slow_TESTS} PROPERTIES LABELS "faults;slow")
endif()
# The windows photographed in every language, scale and screen size start the setup two dozen
# times (over a minute): the plain pass takes the pictures, the sanitizer pass leaves them out.
if(DEFINED test_e2e_TESTS)
  foreach(test IN LISTS test_e2e_TESTS)
    if(test MATCHES "^ScreenshotsE2E\\.EveryLanguage")
      set_tests_properties(${test} PROPERTIES LABELS "e2e;slow")
    endif()
  endforeach()
endif()
# The kill table's rows between two steps of an installation (InstallAfterThe..., UpdateAfterThe...)
# take half a minute each: the plain pass runs them, the sanitizer pass leaves them out.
if(DEFINED test_faults_TESTS)
  foreach(test IN LISTS test_faults_TESTS)
    if(test MATCHES "^Faults/KillTable\\..*/(Install|Update)AfterThe")
      set_tests_properties(${test} PROPERTIES LABELS "faults;slow")
    endif()
  endforeach()
endif()
