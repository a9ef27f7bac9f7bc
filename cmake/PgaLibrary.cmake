# A library of src/ exports only its include/ folder: its headers there are spelled from that folder
# ("platform/db/Table.h"), and a library sees the headers of exactly the libraries it links, so an
# include of a layer above fails to compile. Headers beside the sources are the library's own.
# pga_public_headers(TARGET)
function(pga_public_headers target)
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  # Listed as sources so that moc sees the classes declared there.
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/include/*.h)
  target_sources(${target} PRIVATE ${headers})
endfunction()
