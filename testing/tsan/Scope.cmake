# ThreadSanitizer build of the instrument link's threaded tests (testing/tsan/run.sh passes this
# file as CMAKE_PROJECT_INCLUDE). Everything is built with -fsanitize=thread except the job
# model, the map, the COGO tools and the surface engine: they run on the user-interface thread
# only here and take most of the build's time. Uninstrumented code is not checked, and its
# pthread calls are still seen by the sanitizer's run-time.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tw_tsan_narrow)
function(tw_tsan_narrow)
  foreach(t tw_mapview tw_jobdata tw_model tw_cogo twsurface_tin twsurface_api twsurface_contour twsurface_engine twsurface)
    if(TARGET ${t})
      set_property(TARGET ${t} APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize=thread)
    endif()
  endforeach()
endfunction()
