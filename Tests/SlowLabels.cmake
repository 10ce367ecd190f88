# Run by ctest after the tests of test_faults_slow are discovered: they carry the labels faults
# and slow (the sanitizer pass of scripts/test leaves slow out).
if(DEFINED test_faults_slow_TESTS)
  set_tests_properties(${test_faults_slow_TESTS} PROPERTIES LABELS "faults;slow")
endif()
