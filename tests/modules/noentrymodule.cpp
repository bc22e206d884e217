// Unit-test support: a shared library that lacks the registration function of an
// extension module.
extern "C" __attribute__((visibility("default"))) int tarvoNotAnEntryPoint()
{
    return 1;
}
