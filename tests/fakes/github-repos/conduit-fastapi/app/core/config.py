from starlette.config import Config

config = Config(".env")

API_PREFIX = "/api"
PROJECT_NAME: str = config("PROJECT_NAME", default="Conduit")
JWT_TOKEN_PREFIX = "Token"  # noqa: S105
