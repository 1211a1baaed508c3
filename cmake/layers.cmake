# The engine's layers, bottom to top: each folder under src/ is a static library that links
# only the layers below it (listed with it here). A source file that includes a header of a
# layer its own may not use fails the build (check_layers.cmake), so no back-edge can creep in.
set(HORVEL_LAYERS base eval board movegen position search book tools game frontend)
set(HORVEL_USES_base)
set(HORVEL_USES_eval base)
set(HORVEL_USES_board base)
set(HORVEL_USES_movegen base board)
set(HORVEL_USES_position base board movegen)
set(HORVEL_USES_search base board position movegen eval)
set(HORVEL_USES_book base board position movegen search)
set(HORVEL_USES_tools base board position movegen)
set(HORVEL_USES_game base board position movegen eval search book)
set(HORVEL_USES_frontend base board position movegen eval search book tools game)
# Single headers a layer may use from a layer it does not link: the tools write the book's
# file format, and nothing else of the book.
set(HORVEL_HEADERS_tools book/format.h)
