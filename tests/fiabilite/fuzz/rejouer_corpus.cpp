// Rejoue une fois chaque fichier des corpus dans leur cible de fuzzing, sans libFuzzer : la
// construction des tests (GCC, ASan + UBSan) repasse ainsi chaque corpus à chaque passe. Chaque
// cible y est compilée sous un nom propre (LLVMFuzzerTestOneInput renommé par CMake).
#include <QDirIterator>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int fuzz_enregistrements(const uint8_t *, size_t);
extern "C" int fuzz_hors_ligne(const uint8_t *, size_t);
extern "C" int fuzz_identifiants(const uint8_t *, size_t);
extern "C" int fuzz_adresse(const uint8_t *, size_t);
extern "C" int fuzz_manifeste(const uint8_t *, size_t);
extern "C" int fuzz_signature(const uint8_t *, size_t);

int main()
{
    struct Cible
    {
        const char *nom;
        int (*entree)(const uint8_t *, size_t);
    };
    const Cible cibles[] = {{"enregistrements", fuzz_enregistrements},
                            {"hors_ligne", fuzz_hors_ligne},
                            {"identifiants", fuzz_identifiants},
                            {"adresse", fuzz_adresse},
                            {"manifeste", fuzz_manifeste},
                            {"signature", fuzz_signature}};
    for (const Cible &c : cibles) {
        int n = 0;
        QDirIterator it(QStringLiteral(CORPUS "/") + QLatin1String(c.nom), QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                return 2;
            const QByteArray octets = f.readAll();
            c.entree(reinterpret_cast<const uint8_t *>(octets.constData()), size_t(octets.size()));
            ++n;
        }
        std::printf("%s : %d entrées rejouées\n", c.nom, n);
        if (n == 0)
            return 1;
    }
    return 0;
}
