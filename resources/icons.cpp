// Icon group 2003, the Panorama dialog's icon: a wide frame around a sky,
// a sun and snowy hills. It is drawn at 16 x 16; the 32 x 32 size is the
// same drawing with every pixel doubled (LoadImage makes it).
#include "resources/resource_ids.h"
#include "resources/tables.h"

namespace {

const IconImage kPanoramaImages[] = {
    {16, 16,
     "k=2E3A46 s=7DB4E6 y=F6D25A n=F4F6F8 m=8A93A6 g=5FA052 d=34703A",
     "................"
     "................"
     "................"
     "kkkkkkkkkkkkkkkk"
     "kssssssssssyyssk"
     "ksssnssssyyyyssk"
     "kssnmnsssyyyyssk"
     "ksnmmmnssnsyysnk"
     "knmmmmmnnmnssnmk"
     "kmmgmmmmmmmnnmmk"
     "kggggmmmmmmmmggk"
     "kddggggggmmggddk"
     "kdddddggggggdddk"
     "kkkkkkkkkkkkkkkk"
     "................"
     "................"},
};

}  // namespace

const IconResource kPanoramaIcon = {IDI_PANORAMA, kPanoramaImages};
