// OrnaCore.dll: Ornatrix's core library. The suite needs one export of it, the member
// OrnaCurveDiagramData::Eval(float), which it finds by its decorated name.
#include <windows.h>

#include "curve_eval.h"

namespace {

float evalMember(const OrnaCurveDiagramData* curve, float x) {
    return curve ? outside::evalCurve(*curve, x) : 1.0f;
}

const win::ExportEntry entries[] = {
    {kOrnaCurveEvalExport, reinterpret_cast<void (*)()>(&evalMember)}};
const win::ExportTable exports = {entries, 1};

}  // namespace

LUMO_EXPORT_TABLE(exports)
