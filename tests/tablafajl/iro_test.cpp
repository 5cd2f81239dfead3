/*
 * Checks the writer of table files in two ways: against exact expected bytes, and by reading its
 * output back with the reader in memory. The first fixes the layout, line ends and the treatment
 * of tables without columns. The second shows that names and cells survive the trip.
 */
#include "tablafajl/iro.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "referencia.h"
#include "tablafajl/olvaso.h"

namespace {

using lista = std::vector<std::string>;

const std::string pelda = "join(A, B)\n\nA(x, k)\np, 1\nq, 2\n\nB(k, a)\n1, m\n1, n\n3, o\n";

TEST(TablafajlIro, WritesTheFixedLayoutWithCrLf) {
  lista join_lista;
  std::vector<tabla> tablak;
  ASSERT_EQ(szovegbol_beolvas(pelda, join_lista, tablak, beallitasok{}), std::nullopt);
  // Given by hand, since the writer does not join: only key 1 is on both sides, once in A and
  // twice in B.
  tabla eredmeny = tablava("result", {{"a", "k", "x"}, {{"m", "1", "p"}, {"n", "1", "p"}}});
  EXPECT_EQ(szovegbe_ir(join_lista, tablak, eredmeny),
            "join(A,B)\r\n\r\nA(x, k)\r\np,1\r\nq,2\r\n\r\nB(k, a)\r\n1,m\r\n1,n\r\n3,o\r\n\r\n"
            "result(a, k, x)\r\nm,1,p\r\nn,1,p\r\n");

  // A result without columns is left out; an input table without columns is not.
  tablak = {tablava(" T\n", {{}, {{"1", "2"}}}), tablava("U", {{"a\nb", "c"}, {}})};
  // A line feed inside a name is also written as CR LF.
  EXPECT_EQ(szovegbe_ir({}, tablak, tablava("result", {{}, {{"1"}}})),
            "join()\r\n\r\n T\r\n()\r\n1,2\r\n\r\nU(a\r\nb, c)\r\n\r\n");
  EXPECT_EQ(szovegbe_ir({"A\nB", ""}, {}, tabla{}), "join(A\r\nB,)\r\n\r\n");
}

TEST(TablafajlIro, OutputReadsBackAsTheSameTables) {
  const std::vector<std::string> bemenetek = {
      pelda,
      "join(A,,\nB)\n\n A (x,\n y )\n1,\r,\n  \n\n(k)\n\xFF\n\nT()\n1\n\nU( )\n,\n",
      "join()\n\nT(a, b)\n1\n2,3,4\n",
  };
  for (const auto& bemenet : bemenetek) {
    lista join_lista, ujra_lista;
    std::vector<tabla> tablak, ujra;
    ASSERT_EQ(szovegbol_beolvas(bemenet, join_lista, tablak, beallitasok{}), std::nullopt);
    // The empty result has no columns and so is left out; otherwise it would be read back as one
    // table too many.
    const std::string kiirt = szovegbe_ir(join_lista, tablak, tabla{});
    ASSERT_EQ(szovegbol_beolvas(kiirt, ujra_lista, ujra, beallitasok{}), std::nullopt) << kiirt;
    EXPECT_EQ(ujra_lista, join_lista);
    ASSERT_EQ(ujra.size(), tablak.size());
    for (std::size_t i = 0; i < tablak.size(); ++i) {
      EXPECT_EQ(ujra[i].nev, tablak[i].nev);
      EXPECT_EQ(egyszeruen(ujra[i]), egyszeruen(tablak[i]));
    }
    // Writing what was read back must change nothing more, byte for byte.
    EXPECT_EQ(szovegbe_ir(ujra_lista, ujra, tabla{}), kiirt);
  }
}


}  // namespace
