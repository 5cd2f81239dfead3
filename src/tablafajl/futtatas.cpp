#include "tablafajl/futtatas.h"

#include "join/osszekapcsolas.h"
#include "tablafajl/iro.h"

hibauzenet fajlba_ir(const std::vector<std::string>& join_lista, const std::vector<tabla>& tablak,
                     const kimenet_cel& cel, const beallitasok& b, figyelmeztetesek* figy) {
  return osszekapcsol(join_lista, tablak, cel, tablafajl_iro{join_lista, tablak, b}, b, figy);
}
