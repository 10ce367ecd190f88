#include "Transfer/SvnPool.h"

#include <svn_dso.h>
#include <svn_error.h>
#include <svn_pools.h>
#include <svn_utf.h>

#include <apr_general.h>

#include <mutex>
#include <stdexcept>

namespace OrvoStore {

void EnsureSvnLibraryInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (apr_initialize() != APR_SUCCESS)
            throw std::runtime_error("APR could not be initialised");
        // Lives as long as the process: the library keeps its module and charset caches here.
        apr_pool_t* global = svn_pool_create(nullptr);
        svn_utf_initialize2(TRUE, global);
        // A broken internal assertion becomes an error of the operation, not an abort().
        svn_error_set_malfunction_handler(svn_error_raise_on_malfunction);
        if (svn_error_t* err = svn_dso_initialize2())
            svn_error_clear(err);
    });
}

TSvnPool::TSvnPool(apr_pool_t* parent)
{
    EnsureSvnLibraryInitialised();
    FPool = svn_pool_create(parent);
    if (!FPool)
        throw std::bad_alloc();
}

TSvnPool::~TSvnPool()
{
    if (FPool)
        svn_pool_destroy(FPool);
}

void TSvnPool::Clear() noexcept
{
    svn_pool_clear(FPool);
}

} // namespace OrvoStore
