set(audio_test_libs qm_audio qm_core)
qm_test(audio_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_test.cpp
  LIBS ${audio_test_libs}
  ENV QM_NO_MESSAGE_BOXES=1)
# OpenAL Soft's wave backend records the mix into mix.wav in the test's folder.
qm_test(audio_mix_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_mix_test.cpp
  LIBS ${audio_test_libs}
  ENV ALSOFT_DRIVERS=wave ALSOFT_CONF=${CMAKE_CURRENT_LIST_DIR}/wave_backend.conf)
qm_test(audio_voice_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/voice_mix_test.cpp
  LIBS qm_world ${audio_test_libs}
  ENV ALSOFT_DRIVERS=wave ALSOFT_CONF=${CMAKE_CURRENT_LIST_DIR}/wave_backend.conf)
qm_test(audio_no_device_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_no_device_test.cpp
  LIBS ${audio_test_libs}
  ENV ALSOFT_DRIVERS=no-such-driver)
if(TARGET demo_sounds)
  add_dependencies(audio_tests demo_sounds)
  add_dependencies(audio_mix_tests demo_sounds)
endif()
qm_test(music_mix_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_mix_test.cpp
  LIBS ${audio_test_libs}
  ENV ALSOFT_DRIVERS=wave ALSOFT_CONF=${CMAKE_CURRENT_LIST_DIR}/wave_backend.conf)
