// Stand-in, replaced by the AI driver's path module (race/): the track
// world's access to the AI driver's per-node path records.
#include "race/ai_path_standin.h"
#include "world/services.h"

AIPathRecord* AIPathRecordAt(AIPathRecord* records, int32_t index) { return records + index; }
float AIPathRecordLateral(const AIPathRecord* record) { return record->lateral; }
void AIPathRecordSetLateral(AIPathRecord* record, float lateral) { record->lateral = lateral; }
Vec2f AIPathRecordDirection(const AIPathRecord* record) { return record->direction; }
void AIPathRecordSetPoint(AIPathRecord* record, const FixVec& point) { record->point = point; }
