// The program's engines, in the order of their radio buttons: each unit
// defines its row; adding an engine is its unit and one entry here.
#include "search/engine_list.h"

namespace trovix {

extern const EngineRow kEngine1Row, kEngine2Row, kEngine3Row, kEngine4Row, kEngine5Row, kEngine6Row,
    kTestEngineRow;

const EngineList& program_engines() {
  static const EngineList engines({&kEngine1Row, &kEngine2Row, &kEngine3Row, &kEngine4Row,
                                   &kEngine5Row, &kEngine6Row, &kTestEngineRow});
  return engines;
}

}  // namespace trovix
