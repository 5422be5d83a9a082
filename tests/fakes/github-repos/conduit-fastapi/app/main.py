from fastapi import FastAPI
from starlette.middleware.cors import CORSMiddleware

from app.api.routes.api import router as api_router
from app.core.config import API_PREFIX, PROJECT_NAME


def get_application() -> FastAPI:
    application = FastAPI(title=PROJECT_NAME)
    application.add_middleware(CORSMiddleware, allow_origins=["*"])
    application.include_router(api_router, prefix=API_PREFIX)
    return application


app = get_application()
