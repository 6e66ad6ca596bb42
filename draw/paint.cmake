# Graph painting links the platform layer, so it is added after win32/ (from app/).
if(EXISTS ${CMAKE_SOURCE_DIR}/draw/PaintGraph.cpp)
  add_library(corvalen_draw STATIC ${CMAKE_SOURCE_DIR}/draw/PaintGraph.cpp)
  target_link_libraries(corvalen_draw PUBLIC corvalen_arc corvalen_graph corvalen_win32)
endif()
