// PGN reading: tag section, movetext and result.
#include "tools/pgn.h"

Move ReadSanToken(std::istream&, GameRecord& record) { record.Token[0] = 0; return 0; }
bool ReadTags(std::istream&, GameResult& result) { result.Text[0] = 0; result.Code = '?'; return false; }
uint16_t ReadGame(std::istream&, GameRecord& record) { record.Header = 0; return 0; }
