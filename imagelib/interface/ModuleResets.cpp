// ModuleResets - the one list of the modules' resets and stops that
// InitializeLib (first initialisation) and TerminateLib (count back at 0)
// run. A module registers here, in its place in the order below, and
// nowhere else; places of modules not yet in the library are held by
// comments so the order stays visible.
#include "interface/Interface.h"

#include "background/Background.h"
#include "crop/Crop.h"
#include "interface/jpegcrop/JpgCropChain.h"
#include "jpeg/Jpeg.h"
#include "orientation/Orientation.h"
#include "patchcode/PatchCode.h"

void LFResetModules()
{
    bgpStop();  // background busy mark
    cdcResetCDC();
    m2sResetM2S();  // carrier sheet and two-side merge
    cdcStop();
    jpgEncoderStop();
    jpgFreeSpareSegments();
    jpgDecoderStop();
    pcrStop();
    aoReleaseStrokeCanvases();  // orientation's stroke debug canvases
    jpgLFReset(0);  // JPEG crop, front side
    jpgLFReset(1);  // JPEG crop, rear side
}

void (*g_lfResetModules)() = LFResetModules;
